#pragma once
// The screen and settings toolkit kvt, whole: the settings file beside the program, the program
// log, the framed window and the modal message box.
#include "toolkit/message_box.h"
#include "toolkit/program_log.h"
#include "toolkit/settings_file.h"
