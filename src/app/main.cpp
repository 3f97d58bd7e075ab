/*
 * Runs one App on the command line and returns its result as the exit status.
 */
#include "app/App.h"

int main(int argc, char** argv) {
  kp::App app;
  return app.Run(argc, argv);
}
