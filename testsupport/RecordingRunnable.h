// A page component's runnable that records what the page asks of it ("name function(argument)
// size", "name key 13", "name before 10") and answers the functions it was told to: 42 for an
// int result (or the number it was given), its name for a text result.
#pragma once

#include "pages/PageComponent.h"

#include <cstring>
#include <string>
#include <vector>

class RecordingRunnable : public IAnimRunnable {
public:
    RecordingRunnable(std::vector<std::string>& log_, std::string name_, std::string answers_ = "")
        : log(log_), name(std::move(name_)), answers(std::move(answers_))
    {
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE DuringRunLoopBefore(unsigned long time) override
    {
        log.push_back(name + " before " + std::to_string(time));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DuringRunLoopAfter(unsigned long time) override
    {
        log.push_back(name + " after " + std::to_string(time));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved1() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved2() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EventKey(UINT key) override
    {
        log.push_back(name + " key " + std::to_string(key));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CallFunction(const char* function, const char* argument, void* data, int size,
                                           int* result) override
    {
        log.push_back(name + " " + function + "(" + (argument ? argument : "") + ") " + std::to_string(size));
        lastData = data;
        if (answers.find(function) == std::string::npos)
            return S_OK;
        if (size == 4)
            *static_cast<int*>(data) = number;
        else if (size == 1024)
            std::strcpy(static_cast<char*>(data), name.c_str());
        *result = 0;
        return S_OK;
    }

    std::vector<std::string>& log;
    std::string name;
    std::string answers;
    int number = 42;
    ULONG refs = 0;
    void* lastData = nullptr;
};
