/*
 * Checks the table of run-time classes and who owns a thrown exception. Classes are found and
 * created by name, and a registration object keeps a class in the table for as long as it lives.
 * Exceptions travel as pointers that the catch site must delete, hand on or give to a guard; the
 * memory exception is one shared instance.
 */
#include "ArchiveTestClasses.h"

#include <gtest/gtest.h>

namespace {

TEST(CObject, ClassesAreFoundAndCreatedByName)
{
    CObject* ob = CRuntimeClass::CreateObject("TestNode");
    ASSERT_NE(ob, nullptr);
    EXPECT_EQ(ob->GetRuntimeClass(), RUNTIME_CLASS(TestNode));
    EXPECT_TRUE(ob->IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(ob->IsKindOf(RUNTIME_CLASS(TestLeaf)));
    EXPECT_TRUE(ob->IsSerializable());
    TestObject::DeleteAll();

    EXPECT_EQ(CRuntimeClass::FromName("CFileException"), RUNTIME_CLASS(CFileException));
    EXPECT_EQ(CRuntimeClass::CreateObject("CFileException"), nullptr) << "declared dynamic, not creatable";
    EXPECT_EQ(CRuntimeClass::FromName("testnode"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);
}

TEST(CObject, ClassesLeaveTheTableWhenTheirLibraryUnloads)
{
    // Declared outside the inner scope because the table hands out this very object, so it must
    // outlive its registration.
    CRuntimeClass plugin = {"PluginClass", 0, 1, nullptr, RUNTIME_CLASS(CObject)};
    {
        AFX_CLASSINIT loaded(&plugin);
        EXPECT_EQ(CRuntimeClass::FromName("PluginClass"), &plugin);
    }
    EXPECT_EQ(CRuntimeClass::FromName("PluginClass"), nullptr);
}

TEST(CException, ThrownPointersAreOwnedByTheCatchSite)
{
    try {
        AfxThrowFileException(CFileException::fileNotFound, 2, "dir/missing.txt");
    } catch (CException* e) {
        CExceptionGuard guard(e);
        ASSERT_TRUE(e->IsKindOf(RUNTIME_CLASS(CFileException)));
        char text[300];
        EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
        EXPECT_NE(std::string(text).find("dir/missing.txt"), std::string::npos) << text;
        char small[6];
        e->GetErrorMessage(small, sizeof small);
        EXPECT_EQ(std::string(small).size(), 5u) << "cut to the buffer";
    }

    // A rethrow hands the pointer on instead of deleting it.
    CException* passedOn = nullptr;
    try {
        try {
            AfxThrowUserException();
        } catch (CException* e) {
            CExceptionGuard guard(e);
            // Must come before the rethrow: the guard is destroyed as the throw leaves this block
            // and would delete the object the outer handler is about to receive.
            guard.Release();
            throw;
        }
    } catch (CUserException* e) {
        passedOn = e;
    }
    ASSERT_NE(passedOn, nullptr);
    // The outer handler used no guard, so the test has to delete the exception itself.
    passedOn->Delete();
}

TEST(CException, MemoryExceptionIsAStaticInstanceThatSurvivesDelete)
{
    CException* first = nullptr;
    CException* second = nullptr;
    try {
        AfxThrowMemoryException();
    } catch (CException* e) {
        first = e;
        e->Delete();
    }
    try {
        AfxThrowMemoryException();
    } catch (CMemoryException* e) {
        second = e;
        e->Delete();
    }
    EXPECT_EQ(first, second);
    // Reading through the pointer after two Delete calls works only because the instance is not
    // freed by them.
    EXPECT_FALSE(first->m_bAutoDelete);
}

} // namespace
