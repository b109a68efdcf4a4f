/*
 * Checks the numbers that values give, the coordinates that positions build from them, and how
 * value records are read from an archive. Variables are looked up by name on the page at each
 * evaluation, so the tests share one page between setting and reading. The archive tests write a
 * record to bytes, read it back under a current project with a string pool, and then draw from the
 * result. Array values remember where they are between draws, so the order of the calls matters.
 */
#include "runtime/ActiveObject.h"
#include "runtime/EngineRandom.h"
#include "runtime/LiveScreen16M.h"
#include "runtime/SimplePaths.h"
#include "runtime/Position.h"
#include "runtime/Value.h"

#include "ChildSequence.h"
#include "ProjectRecords.h"
#include "TestPage.h"

#include "core/ArchiveOwnership.h"
#include "core/SchemaVersionRegistry.h"
#include "core/StringPool.h"
#include "runtime/Project.h"

#include "TraceLogStd.h"

#include "mfc/CException.h"
#include "mfc/CMemFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

// Successive draws continue from where the value stands, so the result shows repeats and
// wrap-round. The page is only passed on, and may be null for values that look up no names.
std::vector<int> Draw(Value& value, Page* page, int n)
{
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(value.GetValue(page));
    return out;
}

// Reads one value record inside a project's string pool.
class ValueArchive : public testing::Test {
protected:
    void SetUp() override
    {
        // The project must be current and have its pool before a record is read, since names in
        // records come through the pool.
        SchemaVersionRegistry::ResetAll();
        project = std::make_unique<Project>();
        project->SetStringPool(&pool);
        Project::SetCurrentProject(project.get());
    }
    void TearDown() override
    {
        // The pool is a member of the fixture, so it is detached before the project is destroyed.
        project->SetStringPool(nullptr);
        DObject::UseMemoryPool(nullptr);
        project.reset();
    }
    // Every fixture is an archive of its own.
    std::unique_ptr<Value> Read(ArchiveWriter& w)
    {
        SchemaVersionRegistry::ResetAll();
        bytes = w.Bytes();
        // The file reads straight from the buffer of bytes, which must not change until the
        // archive is done.
        CMemFile file(bytes.data(), UINT(bytes.size()));
        CArchive ar(&file, CArchive::load);
        return std::unique_ptr<Value>(ArchiveOwnership::ReadRoot<Value>(ar));
    }
    std::unique_ptr<Project> project;
    StringPool pool{0};
    std::vector<BYTE> bytes;
};

} // namespace

TEST(Value, EachKindGivesItsNumbers)
{
    TestPage page;
    // A fixed seed makes the 600 throws of the die the same on every run, so the check that all
    // six faces appear cannot fail by chance.
    EngineSrand(7);
    Value constant(42);
    RndValue fixed(5, 5);
    RndValue die(1, 6);
    RndValue reversed(9, 3);
    // The second list tells how often each number is given: 10 twice, 20 once, then from the start
    // again. With an empty second list, as in plain, each number comes once.
    ArrayValue repeated({10, 20}, {2, 1});
    ArrayValue plain({1, 2, 3}, {});
    ArrayValue empty;
    EXPECT_EQ(Draw(constant, &page, 3), (std::vector<int>{42, 42, 42}));
    EXPECT_EQ(Draw(fixed, &page, 3), (std::vector<int>{5, 5, 5}));
    EXPECT_EQ(Draw(reversed, &page, 2), (std::vector<int>{9, 9})) << "a high bound below the low one";
    EXPECT_EQ(Draw(repeated, &page, 6), (std::vector<int>{10, 10, 20, 10, 10, 20}));
    EXPECT_EQ(Draw(plain, &page, 4), (std::vector<int>{1, 2, 3, 1}));
    EXPECT_EQ(Draw(empty, &page, 2), (std::vector<int>{0, 0}));
    std::set<int> faces;
    for (int n : Draw(die, &page, 600)) {
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 6);
        faces.insert(n);
    }
    EXPECT_EQ(faces.size(), 6u);
    EXPECT_EQ(constant.IsConstant(), 1);
    EXPECT_EQ(die.IsConstant(), 0);
    EXPECT_EQ(repeated.IsArrayValue(), 1);
    EXPECT_EQ(constant.IsArrayValue(), 0);
}

TEST(Value, AVariableIsThePagesValueOfItsName)
{
    TestPage page;
    VarValue speed("Speed");
    EXPECT_EQ(speed.GetValue(&page), 0) << "no value of that name";
    page.SetValue("Speed", new Value(12), 1);
    EXPECT_EQ(speed.GetValue(&page), 12);
    page.SetValue("Speed", new Value(13), 1);
    EXPECT_EQ(speed.GetValue(&page), 13);
    Value shared(99);
    // The last argument is 0 because shared lives on the stack and the page must not free it; the
    // heap values above are passed with 1 and left to the page.
    page.SetValue("Speed", &shared, 0);
    EXPECT_EQ(speed.GetValue(&page), 99);
}

// Variables that name each other round in a circle end at a bounded depth as 0, with a log line
// naming the variable; a long chain that ends still gives its value.
TEST(Value, VariablesNamingThemselvesGiveZeroAndALogLine)
{
    TestPage page;
    page.SetValue("Self", new VarValue("Self"), 1);
    page.SetValue("A", new VarValue("B"), 1);
    page.SetValue("B", new VarValue("A"), 1);
    // Link0 leads through Link19 to Link20, which holds 7. That is 21 variables in a row, counting
    // the one evaluated below, so the depth bound must lie above this.
    for (int i = 0; i < 20; ++i)
        page.SetValue(("Link" + std::to_string(i)).c_str(), new VarValue(("Link" + std::to_string(i + 1)).c_str()), 1);
    page.SetValue("Link20", new Value(7), 1);

    EXPECT_EQ(VarValue("Self").GetValue(&page), 0);
    // Only the last log entry can be read, so it is checked before the next circle is evaluated.
    EXPECT_NE(std::string(TraceLog::GetLastLogEntry()).find("Self"), std::string::npos);
    EXPECT_EQ(VarValue("A").GetValue(&page), 0);
    EXPECT_EQ(VarValue("Link0").GetValue(&page), 7);
    EXPECT_EQ(VarValue("Self").GetValue(&page), 0) << "the depth is given back after each evaluation";
}

TEST(Position, EachModeGivesItsCoordinate)
{
    TestPage page;
    const int father = 1000;
    struct Case {
        int mode;
        const int* father;
        int expected;
    } cases[] = {
        {Position::Absolute, nullptr, 7}, {Position::RelativeToObject, nullptr, 107},
        {Position::RelativeToFather, &father, 1007}, {Position::RelativeToFather, nullptr, 7},
        {Position::None, nullptr, Position::kNone}, {9, nullptr, 0},
    };
    Value seven(7);
    // The value is 7 and the object's coordinate 100, so relative to the object gives 107 and
    // relative to the father 1007. Without a father the value stands alone, and the unknown mode 9
    // gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(Position::Coordinate(c.mode, &seven, &page, 100, c.father), c.expected) << c.mode;
    // Each axis has its own mode, so x can be absent while y is given.
    Position position(new Value(3), new Value(4), Position::None, Position::Absolute);
    EXPECT_EQ(position.GetX(&page, 50, nullptr), Position::kNone);
    EXPECT_EQ(position.GetY(&page, 50, nullptr), 4);
}

TEST(Position, PointsOfAnObjectFollowItAndItsFather)
{
    TestPage page;
    page.SetValue("Step", new Value(5), 1);
    LiveScreen16M screen(nullptr, 64, 64, &page);
    auto* father = new ActiveObject(&screen, 0);
    father->SetPath(new ImmediatePath(CPoint32{ 1000, 2000 }));
    auto* object = new ActiveObject(&screen, 0);
    object->SetPath(new ImmediatePath(CPoint32{ 10, 20 }));
    // The father is reached through sequences, so it needs one before the loop hands it to the
    // object's ChildSequence.
    father->SetSequence(new FixedSequence(nullptr, father));

    const struct {
        Position::AbsRel xMode, yMode;
        bool hasFather;
        int x, y;
    } cases[] = {
        { Position::Absolute, Position::Absolute, true, 5, 7 },
        { Position::RelativeToObject, Position::RelativeToObject, true, 15, 27 },
        { Position::RelativeToFather, Position::RelativeToFather, true, 1005, 2007 },
        { Position::RelativeToFather, Position::RelativeToObject, false, 5, 27 },
        { Position::None, Position::RelativeToFather, true, Position::kNone, 2007 },
    };
    for (const auto& c : cases) {
        object->SetSequence(new ChildSequence(object, c.hasFather ? father->GetSequence() : nullptr));
        // The x value is a variable, so GetPoint, which gets only the object, must find the page
        // through it to resolve Step to 5.
        Position position(new VarValue("Step"), new Value(7), c.xMode, c.yMode);
        CPoint32 p = position.GetPoint(object);
        EXPECT_EQ(p.x, c.x) << c.xMode << "/" << c.yMode << " father " << c.hasFather;
        EXPECT_EQ(p.y, c.y) << c.xMode << "/" << c.yMode << " father " << c.hasFather;
    }
    EXPECT_EQ(Position::GetFatherObject(nullptr), nullptr);
    // The object goes first because its sequence refers to the father's. Deferred deletes are
    // flushed while the screen and the page still exist.
    delete object;
    delete father;
    ActiveObject::FlushDeferredDeletes();
}

TEST_F(ValueArchive, RecordsReadTheirFields)
{
    {
        ArchiveWriter w;
        WriteArrayValue(w, {10, 20}, {2, 1});
        auto value = Read(w);
        ASSERT_TRUE(value && value->IsArrayValue());
        EXPECT_EQ(Draw(*value, nullptr, 3), (std::vector<int>{10, 10, 20}));
    }
    {
        ArchiveWriter w;
        WriteVarValue(w, "Lives", 3);
        auto value = Read(w);
        ASSERT_TRUE(value && value->IsKindOf(RUNTIME_CLASS(VarValue)));
        EXPECT_STREQ(static_cast<VarValue*>(value.get())->GetName(), "Lives");
    }
    {
        ArchiveWriter w;
        // Equal bounds make the draw certain, so the fields can be checked without a seed.
        WriteRndValue(w, 4, 4);
        auto value = Read(w);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->GetValue(nullptr), 4);
    }
}

TEST_F(ValueArchive, AnArrayShorterThanAnnouncedIsTheEndOfTheFile)
{
    ArchiveWriter w;
    WriteArrayValue(w, {10, 20}, {2, 1});
    auto full = w.Bytes();
    for (size_t drop : {2u, 6u}) {
        SchemaVersionRegistry::ResetAll();
        // Each pass cuts from the full record, so the losses do not add up: first 2 bytes are
        // missing, then 6.
        bytes.assign(full.begin(), full.end() - static_cast<long>(drop));
        CMemFile file(bytes.data(), UINT(bytes.size()));
        CArchive ar(&file, CArchive::load);
        // -1 stays if nothing is thrown, which the comparison below then reports.
        int cause = -1;
        try {
            ArchiveOwnership::ReadOwned(ar, static_cast<const CRuntimeClass*>(nullptr));
        } catch (CArchiveException* e) {
            CExceptionGuard guard(e);
            cause = e->m_cause;
        }
        EXPECT_EQ(cause, CArchiveException::endOfFile) << drop;
        // When reading throws, the objects already begun are handed to no caller. The archive
        // lists them, and the test deletes them here.
        for (CObject* ob : ar.GetUnfinishedObjects())
            delete ob;
    }
}
