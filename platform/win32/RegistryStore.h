// Where the hives live and who may change them.
//   $VIVLET_HOME/registry/machine.hive   HKEY_LOCAL_MACHINE: owned by the owner of VIVLET_HOME,
//                                        readable by all, written only by that owner
//   $VIVLET_HOME/registry/user-<uid>.hive HKEY_CURRENT_USER and HKEY_USERS\<UserKeyName()>: the
//                                        calling user's own, readable by that user alone
// A hive file owned by anyone else is not trusted and reads as empty.
#pragma once

#include "win32/RegistryHive.h"

#include <functional>
#include <string>

enum class HiveRoot { Machine, User };

namespace RegistryStore {

std::string HivePath(HiveRoot root);
// The name of the calling user's key under HKEY_USERS.
std::string UserKeyName();
bool MayWrite(HiveRoot root);
// The hive as far as its file is sound; damage is told once a process, in the log and through
// the message hook.
RegistryHive Load(HiveRoot root);
// Loads the hive under the writer lock and lets change alter it; when change returns
// ERROR_SUCCESS having set changed, the hive is written back. Returns change's result or the
// reason the hive could not be locked or written; a hive read only in part is left as it is
// (ERROR_REGISTRY_CORRUPT).
LONG Update(HiveRoot root, const std::function<LONG(RegistryHive&, bool& changed)>& change);

} // namespace RegistryStore
