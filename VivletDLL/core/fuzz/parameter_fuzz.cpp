// Parameter texts come from the clipboard and from drops: arbitrary bytes are read through every
// getter, changed and compared, and every quoted string in them is unquoted.
#include "core/Parameter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first line names the tag to ask for; the rest is the parameter text.
    std::string all(reinterpret_cast<const char*>(data), size);
    all.erase(std::find(all.begin(), all.end(), '\0'), all.end());
    size_t newline = all.find('\n');
    std::string tag = newline == std::string::npos ? "A" : all.substr(0, newline);
    std::string text = newline == std::string::npos ? all : all.substr(newline + 1);

    Parameter p(text.c_str());
    int i = 0;
    bool b = false;
    double d = 0;
    void* ptr = nullptr;
    KwString s;
    p.Get(tag.c_str(), i);
    p.Get(tag.c_str(), b);
    p.Get(tag.c_str(), d);
    p.Get(tag.c_str(), s);
    if (p.Get(tag.c_str(), ptr) && ptr)
        std::abort(); // only pointers this process wrote come back
    p.GetInt(tag.c_str(), 0);
    p.GetDouble(tag.c_str());

    Parameter copy(text.c_str());
    (void)(copy == p);
    copy.Set(tag.c_str(), "value \"quoted\"");
    copy.GetString(tag.c_str());
    copy.Set(tag.c_str(), 7);
    copy.RemoveTag(tag.c_str());
    (void)(copy != p);

    for (const char* at = static_cast<const char*>(p); (at = std::strchr(at, '"'));)
        Parameter::Unquote(at, true);
    Parameter::Escape(text.c_str());
    return 0;
}
