// Maps Linux errno values to the platform's status codes.
#pragma once

#include "platform/kernel/hostfile.h"
#include "platform/kernel/types.h"
