/*
 * Calls StartRun first, then RunMirovant, which never returns.
 */
#include "driver/driver.h"

int main(int argc, char** argv) {
  mirovant::StartRun();
  mirovant::RunMirovant(argc, argv);
}
