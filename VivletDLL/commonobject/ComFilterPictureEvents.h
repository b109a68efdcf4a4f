// The records a filtered picture sends with its events, for the hosts that handle them. Every
// record belongs to the sender and is valid only during the (synchronous) send. In memory the
// fields have their native widths; the offsets given are those of the 32-bit layout, where
// pointers and ints take 4 bytes each.
#pragma once

#include <cstdint>

class ComFilterPicture;
class Picture;

// Sent with the picture's reload event when it needs its source picture (32 bytes in 32 bits).
// The host stores the picture into *answer (the filtered picture then owns it) or leaves it null;
// it may update the version number, the in-reload flag and the chain factor through their
// pointers.
struct ComFilterReloadRequest {
    Picture** answer;    // 0
    const char* name;    // 4
    void* userParm;      // 8
    int32_t width;       // 12: remembered size of the released source
    int32_t height;      // 16
    int32_t* versionNr;  // 20
    bool* inReload;      // 24
    double* chainFactor; // 28
};

// Sent with the calculated event after each calculation (12 bytes in 32 bits).
struct ComFilterCalculated {
    ComFilterPicture** picture; // 0
    const char* name;           // 4
    void* userParm;             // 8
};

// Sent with the size-changed event (264 bytes in 32 bits).
struct ComFilterSizeChanged {
    static constexpr int kNameSize = 256;
    ComFilterPicture* picture; // 0
    char name[kNameSize];      // 4: at most 255 characters, zero-filled, always terminated
    void* param;               // 260
};

// Event 0xE533 to the dispatcher "GalleryPage" (16 bytes in 32 bits).
struct ComFilterGalleryNotice {
    static constexpr unsigned kCode = 0xE533;
    int32_t id;       // 0: the gallery id when not negative, else the image id
    const char* name; // 4
    int32_t a;        // 8
    int32_t b;        // 12
};
