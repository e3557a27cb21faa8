// placeholder
#include "books_fixture.h"
