/*
 * Checks text field records by a round trip: a spec is written as an archive, loaded through the
 * flat entry point and looked up in the resulting project. The loader helper turns a thrown
 * exception into its class name, so good and refused archives are compared in the same way. A last
 * test builds a field directly, without an archive.
 */
#include "ProjectRecords.h"

#include "text/TextField.h"

#include "core/MemoryPool.h"
#include "imaging/ObjectPicture.h"
#include "runtime/AnimateEntryPoints.h"
#include "runtime/Project.h"

#include "mfc/CException.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Loads the archive of spec; "" and the project, or the class name of the exception.
std::string Load(const ProjectSpec& spec, Project** project)
{
    const std::string path = std::string(std::getenv("VIVLET_HOME")) + "/fields.car";
    const auto bytes = WriteProjectArchive(spec);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the load opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    *project = nullptr;
    try {
        *project = _AnimateLoad(nullptr, path.c_str(), -1);
    } catch (CException* e) {
        // The returned string is built before the guard leaves scope, and the project stays null
        // because the assignment was not reached.
        CExceptionGuard guard(e);
        return e->GetRuntimeClass()->m_lpszClassName;
    }
    return "";
}

TEST(TextFieldRecords, ReadWithTheirEntriesAndFoundByExactName)
{
    // The spec holds only a pointer to this record, so it has to outlive the call to Load.
    ObjectPictureRecord frame;
    frame.width = 7;
    frame.height = 2;
    frame.name = "Digit";
    ProjectSpec spec;
    spec.textFields = {
        {"Name", 1, 2, {{0, 0, nullptr, &frame}, {1, 5}}},
        {"Empty", 0, 0, {}},
        {"Name", 9, 9, {}}, // a later field of the same name is never found
    };
    Project* project = nullptr;
    ASSERT_EQ(Load(spec, &project), "");
    ASSERT_NE(project, nullptr);
    TextField* field = project->SearchTextField("Name");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetFirstValue(), 1);
    EXPECT_EQ(field->GetAlignment(), TextObjectNS::Center);
    EXPECT_STREQ(field->GetTextFieldName(), "Name");
    ASSERT_NE(field->FindEntry(0), nullptr);
    ASSERT_NE(field->FindEntry(0)->GetPicture(), nullptr);
    EXPECT_EQ(field->FindEntry(0)->GetPicture()->GetXSize(), 7) << "a picture nobody else owns";
    // The second entry spans 1 to 5: 5 is found, though without a picture, and 6 finds no entry.
    EXPECT_EQ(field->FindEntry(5)->GetPicture(), nullptr);
    EXPECT_EQ(field->FindEntry(6), nullptr);
    EXPECT_EQ(project->SearchTextField("name"), nullptr);
    ASSERT_NE(project->SearchTextField("Empty"), nullptr);
    EXPECT_TRUE(project->SearchTextField("Empty")->GetEntries().IsEmpty());
    // The second "Name" stays in the list although the search stops at the first.
    EXPECT_EQ(project->GetTextFieldList().GetCount(), 3);
    _AnimateUnload(project);
    EXPECT_EQ(MemoryPool::GetProcessBlockCount(), 0);
}

TEST(TextFieldRecords, SchemasOutsideTheirRangesAreRefused)
{
    struct Case {
        short field, entry;
        const char* exception;
    } cases[] = {{2, 1, ""}, {1, 2, "CNotSupportedException"}, {4, 2, "CNotSupportedException"},
        {3, 3, "CNotSupportedException"}, {3, 0, "CNotSupportedException"}};
    // The first pair loads. The others pair field 1 or 4 with entry 2, and entry 3 or 0 with field
    // 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << "/" << c.entry);
        ProjectSpec spec;
        spec.textFields = {{"F", 0, 0, {{1, 2, nullptr, nullptr, c.entry}}, c.field}};
        Project* project = nullptr;
        EXPECT_EQ(Load(spec, &project), c.exception);
        // After a refusal this unloads a null project, and no current project may be left behind.
        _AnimateUnload(project);
        EXPECT_EQ(Project::GetCurrentProject(), nullptr);
    }
}

TEST(TextFieldRecords, BuiltInCodeKeepsItsOwnName)
{
    std::string name = "Built";
    TextField field(name.c_str(), 3, 4, TextObjectNS::Right);
    // Changing the caller's buffer after construction shows that the field does not read its name
    // from there.
    name[0] = 'X';
    EXPECT_TRUE(field.IsNamed("Built"));
    EXPECT_FALSE(field.IsNamed(nullptr));
    EXPECT_FALSE(TextField().IsNamed("")) << "a field without a name matches nothing";
    EXPECT_EQ(field.GetAlignment(), TextObjectNS::Right);
}

} // namespace
