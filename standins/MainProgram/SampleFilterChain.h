// The filter chain the main program offers its projects: the picture scaled with quality to half
// its size, then turned by 30 degrees. Pages create it by its class id. The chain answers for its
// first stage's picture face and its last stage's source face, which the page links between the
// filtered picture's own stage and the picture.
#pragma once

#include "com/Unknown.h"
#include "commonobject/ComFilterPicture.h"
#include "commonobject/IAnimFilter.h"

inline constexpr CLSID CLSID_SampleFilterChain
    = { 0x5B2E7C10, 0x4A8D, 0x4F61, { 0x8E, 0x3B, 0x27, 0xC4, 0x90, 0x1D, 0x6A, 0x55 } };

namespace SampleFilterChain {

constexpr double kScale = 0.5;
constexpr double kAngle = 30.0;

// A side of the picture the scale stage makes.
inline int ScaledSide(int side)
{
    int scaled = static_cast<int>(side * kScale + 0.5);
    return scaled > 1 ? scaled : 1;
}

// Makes the chain's class known to CoCreateInstance; the registration lasts for the process.
void Register();

// Links a chain made by its class id between the picture's own stage and the picture, and makes
// it the picture's chain. The caller keeps its reference to the chain.
inline void Connect(IUnknown* made, ComFilterPicture* picture)
{
    IAnimFilterPicture* first = nullptr;
    IAnimFilterSource* last = nullptr;
    IAnimFilterChain* chain = nullptr;
    made->QueryInterface(IID_IAnimFilterPicture, reinterpret_cast<void**>(&first));
    made->QueryInterface(IID_IAnimFilterSource, reinterpret_cast<void**>(&last));
    made->QueryInterface(IID_IAnimFilterChain, reinterpret_cast<void**>(&chain));
    first->SetSource(static_cast<IAnimFilterSource*>(picture));
    last->SetTarget(static_cast<IAnimFilterPicture*>(picture));
    picture->SetTarget(first);
    picture->SetSource(last);
    picture->SetFilterChain(chain);
    first->Release();
    last->Release();
    chain->Release();
}

} // namespace SampleFilterChain
