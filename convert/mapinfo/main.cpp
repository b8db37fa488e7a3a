// mapinfo: shows what a data file holds, converts it to ASCII, draws it.
#include <cstdio>

#include "convert/mapinfo/mapinfo_driver.h"

int main(int argc, char** argv) { return mapinfo_run(argc, argv, stdout); }
