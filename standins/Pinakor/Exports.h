// The importers of setup's files: images (".qxi"), design sets (".qxd") and sites (".qxs"), in
// the format of ImportFiles.md. Each counts its work first, then imports into the current
// gallery database. Failures are thrown as CException pointers where the tool expects an
// exception, and otherwise reported by the result with the reason in the last error.
#pragma once

#include "GalleryItem.h"
#include "PinakorExport.h"
#include "core/KwString.h"
#include "mfc/CList.h"

class Page;
class ProgressBarClient;

class PINAKOR_EXPORT ExportImages {
public:
    explicit ExportImages(bool thumbnails = false) : m_thumbnails(thumbnails) {}

    // Adds the file's images to the progress total; false when the file cannot be read.
    bool ImportCountWork(const char* path, ProgressBarClient* progress, bool quiet, Page* page, bool* selected,
        int* count, bool replace, CList<int, int>* ids);
    // Adds the images to the database; throws when the file cannot be read or asks to fail.
    bool Import(const char* path, ProgressBarClient* progress, bool quiet, int gallery);

private:
    bool m_thumbnails;
};

class PINAKOR_EXPORT ExportDesign {
public:
    explicit ExportDesign(int gallery = -1) : m_gallery(gallery) {}

    // Reads the design set: its entries become the items of GetItems. False when the file
    // cannot be read (the last error says why) or asks to be skipped (last error 0).
    bool ImportCountWork(const char* path, ProgressBarClient* progress, bool quiet);
    // Adds the set's files to the gallery; false with the last error set when the file asks so.
    bool Import(const char* path, int gallery, ProgressBarClient* progress, bool quiet, bool overwrite);
    // The set's items ("Name", "Path", ...), owned by this object.
    GalleryItem* GetItems() { return &m_items; }

private:
    int m_gallery;
    GalleryItem m_items;
};

class PINAKOR_EXPORT ExportSite {
public:
    void UsedFromSetup(bool fromSetup) { m_fromSetup = fromSetup; }
    bool IsUsedFromSetup() const { return m_fromSetup; }
    // Reads the site: `known` and `present` both true when setup is to leave it alone; `newer`
    // when the site is not in the database yet.
    bool ImportScan(const char* path, bool* known, bool* present, bool* newer, int* number, KwString* name,
        CList<int, int>* ids);
    // Adds the site; throws when the file cannot be read or asks to fail.
    bool Import(const char* path, int overwrite, const char* name, int number, ProgressBarClient* progress,
        bool quiet, int* count, int gallery);

private:
    bool m_fromSetup = false;
};
