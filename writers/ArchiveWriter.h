// Builds object-stream fixtures in code. Objects are written by class name, so a test needs no
// class of its own to describe a stream: each class gets one small record writer on top of this
// (its schema word, then its fields through Ar()).
#pragma once

#include "mfc/CArchive.h"
#include "mfc/CMemFile.h"
#include "mfc/CString.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class ArchiveWriter {
public:
    // A written object, for later back-references.
    struct Ref {
        const CObject* token = nullptr;
    };
    // Where a reference starts in the stream: a new object (its class name and index), a
    // back-reference or the null reference (no class name, index 0). Cutting a stream at these
    // offsets cuts it between records.
    struct Mark {
        size_t offset = 0;
        std::string className;
        DWORD index = 0;
    };

    ArchiveWriter();
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    CArchive& Ar() { return *ar_; }

    // Starts a new object: the class (new, or a reference to one written before) and the
    // object's index. Its record follows.
    Ref Object(const char* className, WORD mfcSchema = 1);
    // A reference to an object written before.
    void Reference(Ref object);
    // The null reference, which also ends a list of objects.
    void Null();

    // The class's schema word, written while the word remembered for that class is at or below
    // its threshold; the remembered word starts at -1. A version that differs from the
    // remembered one where no word is written cannot be expressed and throws std::logic_error.
    void Schema(const char* className, short version, short threshold);

    // A pooled string: -1 for null, the index of a string written before, or a new index
    // followed by the string.
    void Pooled(const char* text);
    // A string in the length-prefixed form.
    void String(const char* text);
    void String(const char* text, DWORD length);

    ArchiveWriter& Byte(BYTE v);
    ArchiveWriter& Word(WORD v);
    ArchiveWriter& Dword(DWORD v);
    ArchiveWriter& Int(int v);
    ArchiveWriter& Short(SHORT v);

    // Index from which references take the 32-bit form (0x7FFF in real streams).
    void WideTagsFrom(DWORD index) { ar_->SetStoreWideTagFrom(index); }

    // The stream written so far.
    std::vector<BYTE> Bytes();
    // Every reference written so far, in stream order.
    const std::vector<Mark>& Marks() const { return marks_; }

private:
    struct Token;
    std::unique_ptr<CMemFile> file_;
    std::unique_ptr<CArchive> ar_;
    std::map<std::string, std::unique_ptr<CRuntimeClass>> classes_;
    std::map<std::string, std::string> classNames_;
    std::vector<std::unique_ptr<CObject>> tokens_;
    std::map<std::string, short> schemaWords_;
    std::map<std::string, int> pool_;
    std::vector<Mark> marks_;
    // The index the next class or object written takes.
    DWORD nextIndex_ = 1;

    size_t Offset();
};
