// NetCodeCodec: the reversible text form in which older settings kept the network password
// ("NetCode"): a random three-character prefix and the text, deflated, masked and written with
// a 64-symbol alphabet of the program's own. It serves only to move such a value into the
// credential file, so its results live in wiped buffers, never in shared strings.
#pragma once

#include "LumistartExport.h"

#include <string>
#include <string_view>

// A std::string that wipes its characters when it goes.
class LUMISTART_EXPORT SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string_view text) : text_(text) {}
    ~SecretText();
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;

    const std::string& Text() const { return text_; }
    const char* c_str() const { return text_.c_str(); }
    bool Empty() const { return text_.empty(); }
    void Clear();

private:
    std::string text_;
};

class LUMISTART_EXPORT NetCodeCodec {
public:
    static std::string Encode(std::string_view plain);
    // Raises KwStreamException for a text that does not decode.
    static SecretText Decode(std::string_view encoded);
};
