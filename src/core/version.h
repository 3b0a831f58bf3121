// The program's version, as the window's title and the save states show it.
#pragma once

#define QUELVAN_VERSION "0.80"
