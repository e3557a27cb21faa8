// placeholder
#include "screen_test_support.h"
