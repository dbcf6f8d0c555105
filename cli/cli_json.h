// The little JSON halvex8k prints (--json): quoted strings and numbers.
#pragma once

#include "device/common/json_text.h"
