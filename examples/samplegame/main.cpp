// The sample game: `samplegame [--frames N] [--screenshot DIR] [--log FILE]`,
// run from the folder that holds its "data" folder (examples/samplegame) or
// from inside "data".
#include "sample_host.h"

int main(int argc, char** argv) { return sample::RunSample(argc, argv); }
