// Settings: the static accessor class over the one SettingsRecord that every process of the
// application shares. Getters return copies or texts in the record (valid while the process is
// attached); setters either write their key through at once, when the value changed, or change
// only the record, which the exit write-back stores.
//
// Stores: the product store is the settings store without INI file name; the datapath store is
// the one of the active datapath's INI file. Without a shared record (the attach failed or never
// ran) the accessors work on a record of this process that holds the defaults.
#pragma once

#include "LumistartExport.h"
#include "core/KwString.h"
#include "mfc/CList.h"
#include "mfc/CString.h"

struct SettingsRecord;

#define SETTINGS_BOOL_PAIRS(X)                                                                                     \
    X(ShowImagesInTimeLineMonth)                                                                                   \
    X(ShowImagesInTimeLineYear)                                                                                    \
    X(SelectImagesOnDropDescriptors)                                                                               \
    X(ApplyExifBeforeEditOriginal)                                                                                 \
    X(BorderShowLeft)                                                                                              \
    X(BorderShowCenter)                                                                                            \
    X(BorderShowRight)                                                                                             \
    X(BorderShowTop)                                                                                               \
    X(BorderShowMiddle)                                                                                            \
    X(BorderShowBottom)                                                                                            \
    X(BorderOnTop)                                                                                                 \
    X(IgnoreFontNameSizeOnPaste)                                                                                   \
    X(LoadAssistantAuto)                                                                                           \
    X(IgnoreCappedWords)                                                                                           \
    X(IgnoreAllCapsWords)                                                                                          \
    X(IgnoreMixedDigits)                                                                                           \
    X(IgnoreMixedCase)                                                                                             \
    X(IgnoreDomainNames)                                                                                           \
    X(CaseSensitive)                                                                                               \
    X(AutoSpellCheck)                                                                                              \
    X(IBShowExplorer)                                                                                              \
    X(PEShowExplorer)                                                                                              \
    X(IBShowImageToolBar)                                                                                          \
    X(PEShowImageToolBar)                                                                                          \
    X(WindowMaximized)                                                                                             \
    X(AllowModLayoutObjects)

#define SETTINGS_INT_PAIRS(X)                                                                                      \
    X(PhotoCDMaxResolution)                                                                                        \
    X(BorderScreenSize)                                                                                            \
    X(ShowStatusAndMarker)                                                                                         \
    X(DefaultTextWidth)                                                                                            \
    X(ProtoTypeImageID)                                                                                            \
    X(LastProject)                                                                                                 \
    X(ShowPhWizInImageArchive)                                                                                     \
    X(ShowPhWizInPhotoPage)                                                                                        \
    X(LastFolder)                                                                                                  \
    X(IALeftPaneCount)                                                                                             \
    X(ImageArchiveQualityOptimization)                                                                             \
    X(ExplorerQualityOptimization)

#define SETTINGS_BOOL_GETTERS(X) X(HideDivBeforePosition) X(UseOuterWidthInHtml) X(ShareImagesWithAutoLink) X(ShareTextImages)
#define SETTINGS_INT_GETTERS(X) X(ShowGeneratorMetaTag) X(LogLevel) X(RecycleBinMaxImages) X(WhiteBalanceFilterColorPicker)

// Folder getters of the record: getter name, field.
#define SETTINGS_FOLDER_GETTERS(X)                                                                                 \
    X(GetHtmlDir, HtmlDir)                                                                                         \
    X(GetHtmlMenuDir, MenuScripts)                                                                                 \
    X(GetImageDir, ImageDir)                                                                                       \
    X(GetRootDir, Web)                                                                                             \
    X(GetDBFileName, DB)                                                                                           \
    X(GetDocsDir, Docs)                                                                                            \
    X(GetLogDir, Log)                                                                                              \
    X(GetLexDir, Lex)                                                                                              \
    X(GetICCProfilesDir, ICCProfiles)                                                                              \
    X(GetDaysUsedSinceZippedBackup, DaysUsed)                                                                      \
    X(GetLastDayRepaired, DayRepaired)                                                                             \
    X(GetBaseDir, Base)                                                                                            \
    X(GetDataDir, Data)                                                                                            \
    X(GetImportsDir, Imports)                                                                                      \
    X(GetSrcPath, Src)                                                                                             \
    X(GetImagesSTGFilename, ImagesSTG)

// Record-only setters of folder fields: setter name, field. SetDBFileName has rules of its own.
#define SETTINGS_FOLDER_SETTERS(X)                                                                                 \
    X(SetHtmlDir, HtmlDir)                                                                                         \
    X(SetImageDir, ImageDir)                                                                                       \
    X(SetRootDir, Web)                                                                                             \
    X(SetCacheDir, Cache)                                                                                          \
    X(SetImagesDir, Images)                                                                                        \
    X(SetGalleriesDir, Galleries)                                                                                  \
    X(SetDataRoot, DataRoot)                                                                                       \
    X(SetDocsDir, Docs)                                                                                            \
    X(SetLogDir, Log)                                                                                              \
    X(SetLexDir, Lex)                                                                                              \
    X(SetICCProfilesDir, ICCProfiles)                                                                              \
    X(SetBaseDir, Base)                                                                                            \
    X(SetImagesSTGFilename, ImagesSTG)                                                                             \
    X(SetDaysUsedSinceZippedBackup, DaysUsed)                                                                      \
    X(SetLastDayRepaired, DayRepaired)

class LUMISTART_EXPORT Settings {
public:
    // The longest path a folder or file field keeps: what its store gives back whole (a field of
    // 260 bytes is read back through a buffer of 259). A longer one is never cut: the setters
    // refuse it, the load leaves a default that does not fit empty, and a datapath holding one is
    // not added.
    static constexpr int kLongestPath = 258;

    // Attach and detach of the shared record, load and exit write-back.
    static void AttachSharedRecord();
    static void SaveAll();
    // Writes the shared record's changes to the settings files now, as the exit write-back does;
    // false, with the file and the error in problem, when a file could not be written. A record
    // not loaded because a settings file is damaged is written too, where it differs from what
    // the files give: a change the damaged file would have to take makes it false, with the
    // damage. True when there is no shared record to write.
    static bool StoreNow(KwString& problem);
    static void InitTheSettings();
    static void LoadAll();
    // Whether this process works on the shared record (false: on its own defaults).
    static bool IsAttached();

    // Datapaths.
    // The home's own data folder, "<home>/Data/" in the engine's form: Setup makes the home's
    // datapath there ("Main.ini"), and the home's database lies in it under kHomeDatabase.
    static KwString HomeDataFolder();
    static constexpr const char* kHomeDatabase = "DataBase\\Ferrovanta3.mdb";
    static int GetActiveDatapath(bool fromRecord);
    static KwString GetActiveDatapathPath();
    static void SetActiveDatapath(int index);
    static int GetNumOfDatapaths();
    static KwString GetDatapathPath(int index);
    static KwString GetDatapathName(int index);
    static bool SetDatapathName(int index, KwString name);
    static int GetDatapathIdxByPath(KwString path);
    static int GetDatapathIdxByName(KwString name);
    static int GetDatapathIdxByDataroot(KwString dataRoot);
    static int AddDatapath(KwString path, KwString name, KwString dataRoot, KwString log, KwString lex,
        KwString galleries, KwString images, KwString cache, KwString web, KwString db, KwString imagesSTG,
        KwString iccProfiles, KwString menuScripts);
    static void GetDatapath(int index, KwString* dataRoot, KwString* log, KwString* lex, KwString* galleries,
        KwString* images, KwString* cache, KwString* web, KwString* db, KwString* imagesSTG, KwString* iccProfiles,
        KwString* menuScripts);
    static void DeleteDatapath(int index);

    // Folders. The getters give copies of the record's texts.
#define SETTINGS_DECLARE_FOLDER_GETTER(name, field) static KwString name();
    SETTINGS_FOLDER_GETTERS(SETTINGS_DECLARE_FOLDER_GETTER)
#undef SETTINGS_DECLARE_FOLDER_GETTER
#define SETTINGS_DECLARE_FOLDER_SETTER(name, field) static void name(KwString value);
    SETTINGS_FOLDER_SETTERS(SETTINGS_DECLARE_FOLDER_SETTER)
#undef SETTINGS_DECLARE_FOLDER_SETTER
    // False, with nothing changed, for a path longer than kLongestPath.
    static bool SetDBFileName(KwString value);
    static void NextImagesSTGFilename();
    // Folders of a database file: of the current one from the record, of another one from its path.
    static KwString GetCacheDir(KwString dbFile);
    static KwString GetImagesDir(KwString dbFile);
    static KwString GetGalleriesDir(KwString dbFile);
    static KwString GetDataRoot(KwString dbFile);

    // Preferences with a getter and a write-through setter.
#define SETTINGS_DECLARE_BOOL_PAIR(key) static bool Get##key(); static void Set##key(bool value);
#define SETTINGS_DECLARE_INT_PAIR(key) static int Get##key(); static void Set##key(int value);
#define SETTINGS_DECLARE_BOOL_GETTER(key) static bool Get##key();
#define SETTINGS_DECLARE_INT_GETTER(key) static int Get##key();
    SETTINGS_BOOL_PAIRS(SETTINGS_DECLARE_BOOL_PAIR)
    SETTINGS_INT_PAIRS(SETTINGS_DECLARE_INT_PAIR)
    SETTINGS_BOOL_GETTERS(SETTINGS_DECLARE_BOOL_GETTER)
    SETTINGS_INT_GETTERS(SETTINGS_DECLARE_INT_GETTER)
#undef SETTINGS_DECLARE_BOOL_PAIR
#undef SETTINGS_DECLARE_INT_PAIR
#undef SETTINGS_DECLARE_BOOL_GETTER
#undef SETTINGS_DECLARE_INT_GETTER
    static int GetDefaultDesignset();
    static void SetDefaultDesignset(int value);
    static KwString GetIBTooltipVar();

    // Preferences with rules of their own.
    static int GetFTPMaxErr();
    static void SetFTPMaxErr(int value);
    static void SetImageBankProxy(double megapixels, int quality);
    static void GetImageBankProxy(double* megapixels, int* quality);
    static void GetImageBankProxyDefaults(double* megapixels, int* quality);
    static int GetImageBankMaxPrevLimit();
    static void SetImageBankMaxPrev(int view, int size);
    static int GetImageBankMaxPrev(int view);
    static int GetImageBankMaxPrevDefault(bool lightbox);
    static void SetImageBankSpacing(int view, int x, int y);
    static void GetImageBankSpacing(int view, int* x, int* y);
    static void GetImageBankSpacingDefault(int* x, int* y);
    static void SetCloseFlatOnChangeDir(int which, bool close);
    static bool GetCloseFlatOnChangeDir(int which);
    static void SetFlatSort(int which, const char* descriptor, const bool* ascending);
    // Empty for which outside 0 and 1.
    static KwString GetFlatSort(int which, bool* ascending);
    static int GetImageJPEGQuality();
    static void SetImageJPEGQuality(int quality);
    static int GetTextJPEGQuality();
    static void SetTextJPEGQuality(int quality);
    static void SetDescriptorsSize(int width, int height);
    static void GetDescriptorsSize(int* width, int* height);
    static void SetRAWSettings(bool autoLevels, bool cameraBalance, double red, double green, double blue,
        double bright, double gamma, bool moire);
    static void GetRAWSettings(bool* autoLevels, bool* cameraBalance, double* red, double* green, double* blue,
        double* bright, double* gamma, bool* moire);
    static KwString GetRAWText();
    static int GetUsePVdll();
    static void SetUsePVdll(int value);
    static bool GetGenerateHtml3();
    static void SetGenerateHtml3(bool value);
    static char GetLanguage();
    static void SetLanguage(char language);
    static void ShowRuler();
    static void HideRuler();
    static bool GetShowRuler();
    static void SetImageArchiveBackground(int inactive, int active, bool lines);
    static void GetImageArchiveBackground(int* inactive, int* active, bool* lines);
    static void SetIAZoom(double zoom);
    static double GetIAZoom();
    static void SetMaxFolderSizeOnInsert(int size, int highWater);
    static int GetMaxFolderSizeOnInsert();
    static int GetMaxFolderSizeOnInsertHWM();
    static void ShowToolbar(int mask, bool show);
    static bool IsToolbarShown(int mask);
    static int GetShownToolbars();
    static void SetBarHidden(int bar, bool hidden);
    static bool IsBarHidden(int bar, bool defaultHidden);
    static void SetWindowPlacement(int x, int y, int width, int height);
    static bool GetWindowPlacement(int* x, int* y, int* width, int* height);
    static void SetNeverShowAgain(int index, bool never);
    static bool GetNeverShowAgain(int index);
    static bool GetLockOptions(bool* askAgain);
    static void SetLockOptions(bool askAgain, bool allowMove);
    static int GetCdRecorderTest();
    static void SetCdRecorderTest(int mask, bool on);
    static bool GetImportFailed(KwString* text);
    static void ClearImportFailed();
    static bool GetExportValue(int* value);
    static bool SetTextFilterDefaultValue(KwString value);
    static KwString GetTextFilterDefaultValue();
    static KwString GetDateForBrowsing();
    static void SetDateForBrowsing(const char* value);
    static KwString GetFileWatching();
    static void SetFileWatching(const char* value);
    static CString GetFontSettings();
    static void SetFontSettings(const char* value);

    // Most-recently-used lists of ids.
    static void AddToMostRecentList(KwString key, int id);
    static void AddToMostRecentListReplacing(KwString key, int id, int previous);
    static void RemoveFromMostRecentList(KwString key, int id);
    static void GetMostRecentList(KwString key, CList<int, int>& out);
    static void ClearMostRecentList(KwString key);
#define SETTINGS_DECLARE_MRU(one, many)                                                                            \
    static void GetMostRecent##many(CList<int, int>& out);                                                         \
    static void RemoveMostRecent##one(int id);                                                                     \
    static void ClearMostRecent##many();
    SETTINGS_DECLARE_MRU(Page, Pages)
    SETTINGS_DECLARE_MRU(LayoutTemplate, LayoutTemplates)
    SETTINGS_DECLARE_MRU(IBDir, IBDirs)
    SETTINGS_DECLARE_MRU(PrjDir, PrjDirs)
    SETTINGS_DECLARE_MRU(GalDir, GalDirs)
    SETTINGS_DECLARE_MRU(DesignDir, DesignDirs)
#undef SETTINGS_DECLARE_MRU
    static void AddMostRecentPage(int id);
    static void AddMostRecentLayoutTemplate(int id);
    static void AddMostRecentIBDir(int id, int previous);
    static void AddMostRecentPrjDir(int id, int previous);
    static void AddMostRecentGalDir(int id, int previous);
    static void AddMostRecentDesignDir(int id, int previous);

    // Recent paths.
    static KwString GetRecentMCPath(int index);
    static void GetRecentMCPaths(CStringList& out);
    static void AddRecentMCPath(const char* path);
    static void ClearRecentMCPaths();
    static KwString GetRecentExportPath(int index);
    static void GetRecentExportPaths(CStringList& out);
    static void AddRecentExportPath(const char* path);
    static void ClearRecentExportPaths();

    // Shortcuts.
    static void SetShortCut(int index, KwString name, KwString program);
    static bool GetShortCut(int index, KwString* name, KwString* program);
    static int CompactShortCuts();
    static int GetShortCutCount();

    // Image-archive counter.
    static void SetImgArchiveMaxImages(int max, int count);
    static bool GetImgArchiveMaxImages(int* max, int* count);
    static bool IsImgArchiveFull();
    static bool AddImgArchiveImage();
    static bool RemoveImgArchiveImage();
    static void IgnoreImgArchiveMaxImages(bool ignore);

    // Compaction thresholds.
    static int GetCompactDBIfExeedMB();
    static void SetCompactDBIfExeedMB(int megabytes);
    static int GetDBNextCompactInPercent();
    static int GetCompactDBLimits(int database, int* megabytes, int* percent);
    static void SetCompactDBLimit(int database, int megabytes);

    // Network credentials of a datapath; the password lives in the credential file.
    static void SetNetDomain(CString value, int datapath);
    static void SetNetUser(CString value, int datapath);
    static void SetNetCode(CString value, int datapath);
    static bool GetNetDomain(CString& out);
    static bool GetNetUser(CString& out);
    static bool GetNetCode(CString& out);

    // The temporary filter database of this process; empty when no number could be claimed.
    static KwString GetTempDataBaseName();
    static void SetTempDataBaseName(const char* name);
};
