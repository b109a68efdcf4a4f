// The archive schema words of the serializable classes. Each class keeps one static 16-bit word,
// entered here when its library loads; every word is reset to -1 before an archive load, and a
// class's Serialize reads the word from the archive while its static is at or below the class's
// threshold, so only the archive's first object of the class carries it when its version is
// above the threshold.
#pragma once

#include <cstdint>

class CArchive;

class SchemaVersionRegistry {
public:
    explicit SchemaVersionRegistry(short* word);
    // Leaves the list when the library that holds the word unloads.
    ~SchemaVersionRegistry();
    SchemaVersionRegistry(const SchemaVersionRegistry&) = delete;
    SchemaVersionRegistry& operator=(const SchemaVersionRegistry&) = delete;

    static void ResetAll();

    // The read rule for a loading archive: reads a word into the class's static when the
    // static is at or below threshold; throws the not-supported exception when the word lies
    // outside first..last (the static keeps the rejected value). Returns the word.
    static short Read(CArchive& ar, short& word, short threshold, short first, short last);

    // What loads meet of the classes' words, for tools that take a stream apart (a fuzzer's
    // mutator learns where a class's word stands so). While an observer is set, every Read
    // reports where in ar's stream the word was read, [begin, end), or, where the class's static
    // kept it from being read (read false), where it would stand (begin == end). The class is
    // told by its static, word.
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void Word(const CArchive& ar, uint64_t begin, uint64_t end, const short* word, bool read) = 0;
    };
    static void SetLoadObserver(Observer* observer);

private:
    short* m_word;
    SchemaVersionRegistry* m_next;
};
