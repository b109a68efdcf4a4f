// What the image library offers the system.
#pragma once

#include "DeleteKeyAndAllSubkeys.h"
#include "ImageLoader.h"
#include "QXDebugMonitor.h"
