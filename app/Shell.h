// Forwards to widgets/Shell.h for the code that still names it here.
#pragma once

#include "widgets/Shell.h"
