#include "platform/kernel/errors.h"
