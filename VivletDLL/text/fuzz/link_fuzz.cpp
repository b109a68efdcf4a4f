// Hyperlink field instructions come from RTF files and drops: arbitrary bytes are read as one,
// and the link read is written as RTF and HTML and its RTF form read again.
#include "text/FormattedTextApplication.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
    FormattedTextApplication* app = FormattedTextApplication::GetDefault();
    std::unique_ptr<KwLink> link(app->ImportLinkRTF(text.c_str()));
    app->ExportLinkHTML(link.get(), false);
    std::unique_ptr<KwLink> again(app->ImportLinkRTF(app->ExportLinkRTF(link.get())));
    again->IsEqual(link.get());
    return 0;
}
