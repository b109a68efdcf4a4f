// Fixtures shared by the stream tests: files in the test's home, raised stream exceptions and
// compressed data.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include "core/KwStreamException.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline std::string HomeFile(const char* name)
{
    return std::string(std::getenv("VIVLET_HOME")) + "/" + name;
}

// The code and text of the stream exception pointer f raises; code 0 when it raises none.
inline std::pair<int, std::string> Raised(const std::function<void()>& f)
{
    try {
        f();
    } catch (KwStreamException* e) {
        std::unique_ptr<KwStreamException> owned(e);
        return {e->GetCode(), e->GetText() ? e->GetText() : ""};
    }
    return {0, ""};
}

// Rows of an image with some noise: long enough that matches reach across the 32 KiB window.
inline Bytes ImageBytes(size_t size, unsigned seed = 1)
{
    std::mt19937 random(seed);
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<unsigned char>((i % 777) / 3 + (random() % 5 == 0 ? random() % 7 : 0));
    return b;
}

inline Bytes Compress(const Bytes& raw)
{
    uLongf size = compressBound(raw.size());
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, raw.data(), raw.size(), Z_DEFAULT_COMPRESSION), Z_OK);
    out.resize(size);
    return out;
}

// Every caller buffer size up to 300 bytes, then growing sizes to beyond the zlib window.
inline std::vector<unsigned> CallerSizes()
{
    std::vector<unsigned> sizes;
    for (unsigned n = 1; n <= 300; ++n)
        sizes.push_back(n);
    for (unsigned n = 301; n < 100000; n = n * 3 / 2 + 7)
        sizes.push_back(n);
    return sizes;
}
