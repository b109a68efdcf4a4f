// Homes and datapaths that lie deep: every path the settings keep for them is kept whole, or the
// run is refused in words before anything is made; nothing is cut to another name.
#include "SetupRun.h"
#include "win32/Profile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A folder under base whose path is exactly `length` characters long.
std::string FolderOfLength(std::string base, size_t length)
{
    while (base.size() + 12 < length)
        base += "/dddddddddd";
    return base + "/" + std::string(length - base.size() - 1, 'h');
}

struct Depth {
    size_t length;
    bool works;
};

void PrintTo(const Depth& depth, std::ostream* out)
{
    *out << depth.length;
}

class DeepHome : public SetupRun, public testing::WithParamInterface<Depth> {
public:
    void SetUp() override
    {
        outer = std::getenv("VIVLET_HOME");
        std::string deep = FolderOfLength(outer, GetParam().length);
        fs::create_directories(deep);
        setenv("VIVLET_HOME", deep.c_str(), 1);
        SetupRun::SetUp();
    }
    void TearDown() override { setenv("VIVLET_HOME", outer.c_str(), 1); }

    std::string outer;
};

// The home's database, the longest path of its datapath, is 30 characters longer than the home.
TEST_P(DeepHome, WorksWholeOrIsRefusedInWords)
{
    CopySampleImports();
    for (int run = 0; run < 2; ++run) {
        Result result = Run({});
        if (GetParam().works) {
            EXPECT_EQ(result.events, (std::vector<std::string>{kReady, "COMPLETED"})) << run << "\n" << result.errors;
            EXPECT_EQ(result.exitCode, 0) << run;
        } else {
            EXPECT_TRUE(result.events.empty()) << run;
            EXPECT_EQ(result.exitCode, 2) << run;
            EXPECT_NE(result.errors.find("lies too deep"), std::string::npos) << run << "\n" << result.errors;
        }
    }
    if (GetParam().works) {
        EXPECT_EQ(Query(Database(), "SELECT count(*) FROM Galleries")[0], "3");
        EXPECT_EQ(IniValue("Locations", "DB"), home + "/Data/DataBase\\Ferrovanta3.mdb");
    } else {
        EXPECT_FALSE(fs::exists(home + "/Data"));
        EXPECT_FALSE(fs::exists(home + "/plaxen.ini") || fs::exists(home + "/Plaxen.ini"));
    }
}

INSTANTIATE_TEST_SUITE_P(Home, DeepHome,
    testing::Values(Depth{200, true}, Depth{228, true}, Depth{229, false}, Depth{244, false}, Depth{260, false}),
    [](const testing::TestParamInfo<Depth>& info) { return std::to_string(info.param.length); });

// A second datapath whose file lies so deep that its defaults fit the settings but the tool's
// database of the current name would not: the tool refuses in words, makes nothing there and
// keeps the settings.
TEST_F(SetupRun, ADatapathTooDeepForTheToolsDatabaseIsRefused)
{
    ASSERT_EQ(Run({}).exitCode, 0);
    std::string folder = FolderOfLength(home, 240) + "/";
    fs::create_directories(folder);
    std::string ini = folder + "Main.ini", product = home + "/Plaxen.ini";
    std::ofstream(ini).put('\n');
    for (const auto& [key, value] : {std::pair<const char*, std::string>{"Path#", "2"}, {"Path1", ini}, {"Name1", "Deep"},
             {"NextActivePath", "1"}})
        WritePrivateProfileStringA("VURuzided_#_Datapaths", key, value.c_str(), product.c_str());
    CopySampleImports();
    Result result = Run({});
    EXPECT_EQ(result.events, (std::vector<std::string>{"CANCEL", "MESSAGE DBREP_PATH_TOO_LONG"}));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.errors.find("longer than the 258 the settings keep"), std::string::npos) << result.errors;
    for (const char* made : {"DataBase", "Galleries"})
        EXPECT_FALSE(fs::exists(folder + made)) << made;
    EXPECT_TRUE(CompressionMutexFree());
}

} // namespace
