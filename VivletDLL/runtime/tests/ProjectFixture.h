// Loads project archives written in code: the archive goes to a file in the test's home, the
// sample page-class libraries are in the plugin folder, and message boxes are recorded.
#pragma once

#include "ProjectRecords.h"

#include "runtime/AnimateEntryPoints.h"
#include "runtime/Project.h"

#include "mfc/CException.h"
#include "win32/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

class ProjectFixture : public testing::Test {
protected:
    void SetUp() override
    {
        home = std::getenv("VIVLET_HOME");
        setenv("VIVLET_PLUGIN_DIR", SAMPLE_PAGES_DIR, 1);
        SetMessageBoxHook([this](HWND, const char* text, const char*, UINT) {
            boxes.push_back(text);
            return 1;
        });
    }
    void TearDown() override
    {
        for (Project* p : loaded)
            _AnimateUnload(p);
        SetMessageBoxHook({});
        unsetenv("VIVLET_PLUGIN_DIR");
    }

    std::string Write(const std::vector<BYTE>& bytes, const std::string& relative = "project.car")
    {
        std::string path = home + "/" + relative;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    Project* Load(const std::string& path, int colorMode = -1)
    {
        Project* p = _AnimateLoad(nullptr, path.c_str(), colorMode);
        if (p)
            loaded.push_back(p);
        return p;
    }

    // The exception class name a load raises, or "" when it raises none.
    std::string LoadFailure(const std::vector<BYTE>& bytes)
    {
        std::string path = Write(bytes);
        try {
            if (Project* p = _AnimateLoad(nullptr, path.c_str(), -1))
                loaded.push_back(p);
        } catch (CException* e) {
            CExceptionGuard guard(e);
            return e->GetRuntimeClass()->m_lpszClassName;
        }
        return "";
    }

    std::string home;
    std::vector<std::string> boxes;
    std::vector<Project*> loaded;
};
