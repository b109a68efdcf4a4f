#include "ArchiveMutator.h"

#include "mfc/ArchiveTags.h"
#include "mfc/CArchive.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

// libFuzzer's own byte mutations; absent where the target runs its corpus without libFuzzer.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize) __attribute__((weak));

namespace {

using namespace ArchiveTags;

// Inputs whose references are kept, so that mutating one input again does not load it again.
constexpr size_t kKeptReads = 64;

// Watches the first archive a load opens and notes its references.
class Recorder : public CArchive::Observer {
public:
    void Reference(const CArchive& ar, ULONGLONG begin, ULONGLONG end, const CRuntimeClass* requested,
                   const CObject* object, DWORD index, bool created) override
    {
        if (!m_archive)
            m_archive = &ar;
        if (&ar != m_archive)
            return;
        ArchiveMutator::Reference ref;
        ref.begin = static_cast<size_t>(begin);
        ref.end = ref.recordEnd = static_cast<size_t>(end);
        ref.requested = requested;
        ref.index = index;
        ref.created = created;
        // An object read before may be gone by now (its holder replaced it): its class is the
        // one it was created with.
        if (created)
            m_classes[index] = object->GetRuntimeClass();
        if (object) {
            auto known = m_classes.find(index);
            ref.cls = known != m_classes.end() ? known->second : object->GetRuntimeClass();
        }
        for (size_t open : m_open)
            ref.enclosing.push_back(refs[open].index);
        if (created)
            m_open.push_back(refs.size());
        refs.push_back(std::move(ref));
    }
    void RecordEnd(const CArchive& ar, const CObject*, ULONGLONG end) override
    {
        if (&ar != m_archive || m_open.empty())
            return;
        refs[m_open.back()].recordEnd = static_cast<size_t>(end);
        m_open.pop_back();
    }
    void Text(const CArchive& ar, uint64_t begin, uint64_t indexEnd, uint64_t end, int index, bool created)
    {
        if (&ar != m_archive || index < 0)
            return;
        records.texts.push_back({static_cast<size_t>(begin), static_cast<size_t>(indexEnd), static_cast<size_t>(end),
                                 static_cast<DWORD>(index), created});
    }
    void Word(const CArchive& ar, uint64_t begin, uint64_t end, const void* key, bool read)
    {
        if (&ar != m_archive)
            return;
        records.words.push_back({static_cast<size_t>(begin), static_cast<size_t>(end), key, read});
    }
    // Records the load did not finish run to the end of the input.
    void Finish(size_t size)
    {
        for (size_t open : m_open)
            refs[open].recordEnd = size;
        m_open.clear();
    }

    ArchiveMutator::Records records;
    ArchiveMutator::References& refs = records.refs;

private:
    const CArchive* m_archive = nullptr;
    std::vector<size_t> m_open;
    std::unordered_map<DWORD, const CRuntimeClass*> m_classes;
};

Recorder* g_recorder = nullptr;

// Writes a stream again from the references and pooled texts of the original, each with its
// index mapped to where its object or text stands in what is written.
class Rewriter {
public:
    Rewriter(const std::vector<uint8_t>& in, const ArchiveMutator::Records& records)
        : m_in(in), m_refs(records.refs), m_texts(records.texts), m_words(records.words)
    {
        for (const ArchiveMutator::Text& text : m_texts)
            if (text.created)
                m_textOrigins.emplace(text.index, &text);
        // A class whose word the load read again after its first is read by every record; of
        // the others, the first record written carries the word the original's first carried.
        std::unordered_map<const void*, int> reads;
        for (const ArchiveMutator::Word& word : m_words) {
            if (!word.read)
                continue;
            if (reads[word.key]++ == 0)
                m_firstWords.emplace(word.key, &word);
            else
                m_firstWords.erase(word.key);
        }
    }

    // Copies [from, to) of the original, writing every reference, pooled text and schema word
    // that starts there again (and a word not read at to).
    void Span(size_t from, size_t to)
    {
        auto it = std::lower_bound(m_refs.begin(), m_refs.end(), from,
                                   [](const ArchiveMutator::Reference& r, size_t at) { return r.begin < at; });
        auto text = std::lower_bound(m_texts.begin(), m_texts.end(), from,
                                     [](const ArchiveMutator::Text& t, size_t at) { return t.begin < at; });
        auto word = std::lower_bound(m_words.begin(), m_words.end(), from,
                                     [](const ArchiveMutator::Word& w, size_t at) { return w.begin < at; });
        size_t at = from;
        for (;; ++it) {
            // A word not read stands where the load met it: before what is read there.
            const size_t next = it == m_refs.end() ? to : std::min(to, it->begin);
            for (;;) {
                const bool textFirst = text != m_texts.end() && text->begin < next;
                const bool wordFirst = word != m_words.end()
                    && (word->begin < next || (word->begin == next && word->begin == word->end))
                    && (!textFirst || word->begin < text->begin
                        || (word->begin == text->begin && word->begin == word->end));
                if (textFirst && !wordFirst) {
                    Raw(at, text->begin);
                    PooledText(*text);
                    at = text->end;
                    ++text;
                } else if (wordFirst) {
                    Raw(at, word->begin);
                    SchemaWord(*word);
                    at = word->end;
                    ++word;
                } else {
                    break;
                }
            }
            if (it == m_refs.end() || it->begin >= to)
                break;
            Raw(at, it->begin);
            if (!it->cls) {
                Word(0);
            } else if (it->created) {
                NewObject(*it, it->wide);
            } else {
                auto mapped = map.find(it->index);
                DWORD index = mapped != map.end() ? mapped->second : fallback;
                if (index)
                    Tag(index, false, it->wide);
                else
                    Word(0);
            }
            at = it->end;
        }
        Raw(at, to);
    }
    // The tag of a new object of ref's class, which takes the next index; its record is not
    // written.
    DWORD NewObject(const ArchiveMutator::Reference& ref, bool wide)
    {
        auto known = m_classes.find(ref.cls);
        if (known != m_classes.end()) {
            Tag(known->second, true, wide);
        } else {
            const size_t length = std::strlen(ref.cls->m_lpszClassName);
            Word(kNewClassTag);
            Word(static_cast<WORD>(ref.cls->m_wSchema));
            Word(static_cast<WORD>(length));
            out.insert(out.end(), ref.cls->m_lpszClassName, ref.cls->m_lpszClassName + length);
            m_classes[ref.cls] = m_loaded++;
        }
        map[ref.index] = m_loaded;
        return m_loaded++;
    }
    void Tag(DWORD index, bool isClass, bool wide)
    {
        if (wide || index >= kWideTag) {
            Word(kWideTag);
            Dword(isClass ? (index | kWideClassTag) : index);
        } else {
            Word(static_cast<WORD>(isClass ? (index | kClassTag) : index));
        }
    }
    void Word(WORD value)
    {
        out.push_back(static_cast<uint8_t>(value));
        out.push_back(static_cast<uint8_t>(value >> 8));
    }
    // A text of the pool: a reference to it where what is written holds it already (a copy's
    // texts, read before), else the text itself, which the pool takes as its next.
    void PooledText(const ArchiveMutator::Text& text)
    {
        auto mapped = m_textMap.find(text.index);
        if (mapped != m_textMap.end()) {
            Dword(mapped->second);
            return;
        }
        auto origin = m_textOrigins.find(text.index);
        if (origin == m_textOrigins.end()) {
            Raw(text.begin, text.end);
            return;
        }
        Dword(m_textCount);
        Raw(origin->second->indexEnd, origin->second->end);
        m_textMap[text.index] = m_textCount++;
    }

    // A class's schema word: where only the class's first record carries it, the first record
    // written carries the original's first word, and no later one carries any.
    void SchemaWord(const ArchiveMutator::Word& word)
    {
        auto first = m_firstWords.find(word.key);
        if (first == m_firstWords.end()) {
            Raw(word.begin, word.end);
            return;
        }
        if (m_wordsWritten.insert(word.key).second)
            Raw(first->second->begin, first->second->end);
    }

    std::vector<uint8_t> out;
    // Index of each object of the original written so far.
    std::unordered_map<DWORD, DWORD> map;
    // What a reference to an object no longer written points at; 0 writes null.
    DWORD fallback = 0;

private:
    void Raw(size_t from, size_t to)
    {
        if (from < to)
            out.insert(out.end(), m_in.begin() + static_cast<long>(from), m_in.begin() + static_cast<long>(to));
    }
    void Dword(DWORD value)
    {
        Word(static_cast<WORD>(value));
        Word(static_cast<WORD>(value >> 16));
    }

    const std::vector<uint8_t>& m_in;
    const ArchiveMutator::References& m_refs;
    const ArchiveMutator::Texts& m_texts;
    const ArchiveMutator::Words& m_words;
    std::unordered_map<const CRuntimeClass*, DWORD> m_classes;
    DWORD m_loaded = 1;
    // Each new text of the original, and where the texts written so far stand in the pool.
    std::unordered_map<DWORD, const ArchiveMutator::Text*> m_textOrigins;
    std::unordered_map<DWORD, DWORD> m_textMap;
    DWORD m_textCount = 0;
    // The first word of each class whose later records carry none, and the classes whose word
    // is written.
    std::unordered_map<const void*, const ArchiveMutator::Word*> m_firstWords;
    std::unordered_set<const void*> m_wordsWritten;
};

size_t RecordEnd(const ArchiveMutator::Reference& ref)
{
    return ref.created ? ref.recordEnd : ref.end;
}

} // namespace

ArchiveMutator::ArchiveMutator(Load load) : m_load(std::move(load)) {}

void ArchiveMutator::NoteText(const CArchive& ar, uint64_t begin, uint64_t indexEnd, uint64_t end, int index,
                              bool created)
{
    if (g_recorder)
        g_recorder->Text(ar, begin, indexEnd, end, index, created);
}

void ArchiveMutator::NoteWord(const CArchive& ar, uint64_t begin, uint64_t end, const void* key, bool read)
{
    if (g_recorder)
        g_recorder->Word(ar, begin, end, key, read);
}

const ArchiveMutator::Records& ArchiveMutator::Read(const std::vector<uint8_t>& bytes)
{
    std::string key(bytes.begin(), bytes.end());
    auto kept = m_read.find(key);
    if (kept != m_read.end())
        return kept->second;
    if (m_read.size() >= kKeptReads)
        m_read.clear();
    Recorder recorder;
    CArchive::SetLoadObserver(&recorder);
    g_recorder = &recorder;
    try {
        m_load(bytes.data(), bytes.size());
    } catch (...) {
    }
    g_recorder = nullptr;
    CArchive::SetLoadObserver(nullptr);
    recorder.Finish(bytes.size());
    for (Reference& ref : recorder.refs)
        ref.wide = ref.begin + 1 < bytes.size() && bytes[ref.begin] == 0xFF && bytes[ref.begin + 1] == 0x7F;
    return m_read.emplace(std::move(key), std::move(recorder.records)).first->second;
}

std::vector<uint8_t> ArchiveMutator::Replace(const std::vector<uint8_t>& bytes, const Records& records, size_t site,
                                             const Reference* target, bool copy, bool wide)
{
    const Reference& at = records.refs[site];
    Rewriter writer(bytes, records);
    writer.Span(0, at.begin);
    if (!target) {
        writer.Word(0);
    } else if (!copy) {
        auto mapped = writer.map.find(target->index);
        if (mapped == writer.map.end())
            return {};
        writer.Tag(mapped->second, false, wide);
        writer.fallback = mapped->second;
    } else {
        if (!target->created || target->recordEnd > at.begin)
            return {};
        // The copy's own objects are new; the references after it still mean the originals.
        auto originals = writer.map;
        writer.fallback = writer.NewObject(*target, wide);
        writer.Span(target->end, target->recordEnd);
        writer.map = std::move(originals);
    }
    writer.Span(RecordEnd(at), bytes.size());
    return std::move(writer.out);
}

std::vector<uint8_t> ArchiveMutator::Change(const std::vector<uint8_t>& bytes, const Records& records,
                                            std::mt19937& random)
{
    const References& refs = records.refs;
    const size_t site = random() % refs.size();
    const Reference& at = refs[site];
    switch (random() % 3) {
    case 0: { // a cut where an object starts or ends
        const size_t length = random() % 2 ? at.begin : RecordEnd(at);
        if (length == 0 || length >= bytes.size())
            return {};
        return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(length));
    }
    case 1: { // the reference points elsewhere
        std::vector<const Reference*> earlier, enclosing;
        for (const Reference& ref : refs) {
            if (ref.begin >= at.begin)
                break;
            if (!ref.created)
                continue;
            if (std::find(at.enclosing.begin(), at.enclosing.end(), ref.index) != at.enclosing.end())
                enclosing.push_back(&ref);
            else if (ref.recordEnd <= at.begin && (!at.requested || ref.cls->IsDerivedFrom(at.requested)))
                earlier.push_back(&ref);
        }
        const bool wide = random() % 4 == 0;
        switch (random() % 4) {
        case 0:
            if (!at.cls)
                return {};
            return Replace(bytes, records, site, nullptr, false, wide);
        case 1:
            if (enclosing.empty())
                return {};
            return Replace(bytes, records, site, enclosing[random() % enclosing.size()], false, wide);
        default:
            if (earlier.empty())
                return {};
            return Replace(bytes, records, site, earlier[random() % earlier.size()], random() % 2 == 0, wide);
        }
    }
    default: { // a count or size inside a record at an extreme
        if (!at.created)
            return {};
        std::vector<std::pair<size_t, size_t>> own;
        size_t from = at.end;
        for (size_t i = site + 1; i < refs.size() && refs[i].begin < at.recordEnd; ++i) {
            if (refs[i].enclosing.empty() || refs[i].enclosing.back() != at.index)
                continue;
            if (from < refs[i].begin)
                own.emplace_back(from, refs[i].begin);
            from = RecordEnd(refs[i]);
        }
        if (from < at.recordEnd)
            own.emplace_back(from, at.recordEnd);
        if (own.empty())
            return {};
        const auto& span = own[random() % own.size()];
        const size_t offset = span.first + random() % (span.second - span.first);
        static const uint32_t extremes[] = {0, 1, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF,
                                            0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
        const uint32_t value = extremes[random() % std::size(extremes)];
        const size_t width = std::min<size_t>(size_t(1) << (random() % 3), bytes.size() - offset);
        std::vector<uint8_t> out = bytes;
        for (size_t i = 0; i < width; ++i)
            out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
        return out;
    }
    }
}

size_t ArchiveMutator::Mutate(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    std::mt19937 random(seed);
    if (size > 0 && random() % 3 != 0) {
        const std::vector<uint8_t> bytes(data, data + size);
        const Records records = Read(bytes);
        for (int attempt = 0; attempt < 8 && !records.refs.empty(); ++attempt) {
            std::vector<uint8_t> out = Change(bytes, records, random);
            if (!out.empty() && out.size() <= maxSize && out != bytes) {
                std::memcpy(data, out.data(), out.size());
                return out.size();
            }
        }
    }
    if (LLVMFuzzerMutate)
        return LLVMFuzzerMutate(data, size, maxSize);
    if (size > 0)
        data[random() % size] ^= static_cast<uint8_t>(1u << (random() % 8));
    return size;
}
