// Settings kept in INI files: a lookup and a write in one section of 32,000 entries (all per-user
// keys of a store land in one section), in memory and through the profile functions on a file.
#include "win32/Profile.h"
#include "win32/ProfileFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kEntries = 32000;

// The number at the end keeps the names unique although the user part repeats after 9999. For i =
// 31999 the user part is 31999 % 9999 + 1 = 2003, which gives "User2003_#_Key31999".
std::string KeyName(int i)
{
    return "User" + std::to_string(i % 9999 + 1) + "_#_Key" + std::to_string(i);
}

std::string SectionText()
{
    std::string text = "[Other]\r\nA=1\r\n[Product_#_Users]\r\n";
    for (int i = 0; i < kEntries; ++i)
        text += KeyName(i) + "=value " + std::to_string(i) + "\r\n";
    return text + "[Last]\r\nZ=2\r\n";
}

// The INI file of the file benchmarks, in a folder of its own that goes at exit.
struct BenchIni {
    std::string folder;
    std::string file;
    BenchIni() : folder((std::filesystem::temp_directory_path() / "vivlet-registry-bench-XXXXXX").string())
    {
        if (!mkdtemp(folder.data()))
            std::abort();
        file = folder + "/Plaxen.ini";
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before anything reads it.
        std::ofstream(file, std::ios::binary) << SectionText();
    }
    ~BenchIni()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

const std::string& IniFile()
{
    // Built at the first call, so a run of the in-memory benchmarks alone makes no file.
    static const BenchIni ini;
    return ini.file;
}

// The last entry of the section: a search from its front passes the 31,999 others first.
const std::string kLastKey = KeyName(kEntries - 1);

// Ends the run on a wrong value, so that a failed lookup or write never yields a timing.
void ExpectValue(const std::string& value, const char* want)
{
    if (value != want)
        std::abort();
}

void LookupInMemory(benchmark::State& state)
{
    std::string fault;
    ProfileFile file = ProfileFile::Parse(SectionText(), fault);
    // Lower case here against "Product" in the text: the section must match in either letter case.
    ExpectValue(file.Value("product_#_users", kLastKey).value_or(""), "value 31999");
    for (auto _ : state)
        benchmark::DoNotOptimize(file.Value("product_#_users", kLastKey));
}
BENCHMARK(LookupInMemory)->Unit(benchmark::kMicrosecond);

void WriteInMemory(benchmark::State& state)
{
    std::string fault;
    ProfileFile file = ProfileFile::Parse(SectionText(), fault);
    file.Set("Product_#_Users", kLastKey, "changed");
    ExpectValue(file.Value("Product_#_Users", kLastKey).value_or(""), "changed");
    int n = 0;
    // The values alternate "even", "odd", so each write changes what is stored.
    for (auto _ : state)
        file.Set("Product_#_Users", kLastKey, (n++ & 1) ? "odd" : "even");
}
BENCHMARK(WriteInMemory)->Unit(benchmark::kMicrosecond);

void LookupInFile(benchmark::State& state)
{
    char value[64];
    // Checked before the loop, which also gets the file made outside the measured time.
    GetPrivateProfileStringA("Product_#_Users", kLastKey.c_str(), "", value, sizeof value, IniFile().c_str());
    ExpectValue(value, "value 31999");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            GetPrivateProfileStringA("Product_#_Users", kLastKey.c_str(), "", value, sizeof value, IniFile().c_str()));
}
BENCHMARK(LookupInFile)->Unit(benchmark::kMillisecond);

void WriteInFile(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state)
        WritePrivateProfileStringA("Product_#_Users", kLastKey.c_str(), (n++ & 1) ? "odd" : "even", IniFile().c_str());
    char value[64];
    GetPrivateProfileStringA("Product_#_Users", kLastKey.c_str(), "", value, sizeof value, IniFile().c_str());
    // The last write used n - 1: after 3 writes that is 2, hence "even".
    ExpectValue(value, (n - 1) & 1 ? "odd" : "even");
    // Puts the original value back, since LookupInFile expects it and the benchmark library may
    // run either function again.
    WritePrivateProfileStringA("Product_#_Users", kLastKey.c_str(), "value 31999", IniFile().c_str());
}
BENCHMARK(WriteInFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
