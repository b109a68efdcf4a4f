// The per-user credential file: network passwords by datapath, in VIVLET_HOME, mode 0600. A file
// another user owns, or one others may read, is not used.
#pragma once

#include "NetCodeCodec.h"

#include <string>

namespace credentials {

// False when there is none for key (or the file is not trustworthy).
LUMISTART_EXPORT bool Read(const std::string& key, SecretText& password);
// An empty password removes the entry. False when the file could not be written.
LUMISTART_EXPORT bool Write(const std::string& key, const std::string& password);

} // namespace credentials
