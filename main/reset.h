// The one reset of the whole program: every part's state back to its start value, in the
// order start-up first touches it. The start of a run, the report run and every test
// begin with it.
#pragma once

void programreset();
