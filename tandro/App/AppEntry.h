#pragma once

namespace tandro {

// The application's entry, apart from main() so tests can drive it.
int runApplication(int argc, char *argv[]);

} // namespace tandro
