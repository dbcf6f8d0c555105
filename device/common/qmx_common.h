// The common utility layer in one include.
#pragma once

#include "base_buffer.h"
#include "base_lock.h"
#include "base_string.h"
#include "base_thread.h"
#include "dbg_output.h"
#include "file_utils.h"
#include "net_file_copy_progress.h"
#include "ptr_list.h"
#include "serial_ports.h"
#include "time_utils.h"
#include "unzipper.h"
#include "value_text.h"
