// What the image library offers the system.
#pragma once

#include "DeleteKeyAndAllSubkeys.h"
#include "QXDebugMonitor.h"
