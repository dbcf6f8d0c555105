// The shared temporary folder helper (other test folders include it from here).
#pragma once

#include "../common/temp_folder.h"
