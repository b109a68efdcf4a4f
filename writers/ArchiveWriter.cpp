/*
 * Builds an object stream in memory through a storing CArchive over a CMemFile, keeping the tables
 * a reader would rebuild: class and object indexes, remembered schema words and pooled texts.
 * Object opens a record, and whatever is written next becomes its fields, so callers must write in
 * stream order. Each object is a token mapped into the archive, which lets Reference find its
 * index later. Marks are taken before the tag they describe.
 */
#include "ArchiveWriter.h"

#include <cstring>
#include <stdexcept>

// Stands for one written object in the archive's index space.
struct ArchiveWriter::Token : CObject {
};

ArchiveWriter::ArchiveWriter()
    : file_(std::make_unique<CMemFile>())
    , ar_(std::make_unique<CArchive>(file_.get(), CArchive::store))
{
}

ArchiveWriter::~ArchiveWriter() = default;

ArchiveWriter::Ref ArchiveWriter::Object(const char* className, WORD mfcSchema)
{
    // The same name with another schema number is another class here, with its own index.
    std::string key = std::string(className) + '\n' + std::to_string(mfcSchema);
    auto& cls = classes_[key];
    size_t offset = Offset();
    if (!cls) {
        // Classes and objects share one count: a first object gives class 1 and object 2, and a
        // second of that class gives object 3.
        ++nextIndex_;
        // The record stands for the class by name only; it is never registered.
        std::string& name = classNames_[key];
        name = className;
        cls = std::make_unique<CRuntimeClass>(CRuntimeClass{name.c_str(), 0, mfcSchema, nullptr, nullptr});
    }
    ar_->WriteClass(cls.get());
    tokens_.push_back(std::make_unique<Token>());
    ar_->MapObject(tokens_.back().get());
    marks_.push_back(Mark{offset, className, nextIndex_++});
    return Ref{tokens_.back().get()};
}

void ArchiveWriter::Reference(Ref object)
{
    if (!object.token)
        throw std::logic_error("reference to an object never written");
    marks_.push_back(Mark{Offset(), {}, 0});
    ar_->WriteObject(object.token);
}

void ArchiveWriter::Null()
{
    marks_.push_back(Mark{Offset(), {}, 0});
    ar_->WriteObject(nullptr);
}

void ArchiveWriter::Schema(const char* className, short version, short threshold)
{
    auto [it, fresh] = schemaWords_.try_emplace(className, static_cast<short>(-1));
    // With version 29 and threshold 7 only the first record carries the word; with version 2 and
    // threshold 2 every record does.
    if (it->second <= threshold) {
        *ar_ << static_cast<WORD>(version);
        it->second = version;
    } else if (it->second != version) {
        throw std::logic_error(std::string("schema word of ") + className + " is not written again");
    }
}

void ArchiveWriter::Pooled(const char* text)
{
    if (!text) {
        *ar_ << -1;
        return;
    }
    // The size is taken before the insertion, so the first text gets index 0.
    auto [it, fresh] = pool_.try_emplace(text, static_cast<int>(pool_.size()));
    *ar_ << it->second;
    if (fresh)
        String(text);
}

void ArchiveWriter::String(const char* text)
{
    String(text, static_cast<DWORD>(std::strlen(text)));
}

void ArchiveWriter::String(const char* text, DWORD length)
{
    ar_->WriteStringLength(length);
    ar_->Write(text, length);
}

ArchiveWriter& ArchiveWriter::Byte(BYTE v)
{
    *ar_ << v;
    return *this;
}

ArchiveWriter& ArchiveWriter::Word(WORD v)
{
    *ar_ << v;
    return *this;
}

ArchiveWriter& ArchiveWriter::Dword(DWORD v)
{
    *ar_ << v;
    return *this;
}

ArchiveWriter& ArchiveWriter::Int(int v)
{
    *ar_ << v;
    return *this;
}

ArchiveWriter& ArchiveWriter::Short(SHORT v)
{
    *ar_ << v;
    return *this;
}

std::vector<BYTE> ArchiveWriter::Bytes()
{
    ar_->Flush();
    std::vector<BYTE> bytes(static_cast<size_t>(file_->GetLength()));
    ULONGLONG at = file_->GetPosition();
    file_->SeekToBegin();
    file_->Read(bytes.data(), static_cast<UINT>(bytes.size()));
    // Puts the position back, so writing can go on after a snapshot.
    file_->Seek(static_cast<LONGLONG>(at), CFile::begin);
    return bytes;
}

size_t ArchiveWriter::Offset()
{
    // Without the flush, bytes still in the archive's buffer would be missing from the length.
    ar_->Flush();
    return static_cast<size_t>(file_->GetLength());
}
