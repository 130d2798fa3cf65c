// The database test helper of the general library, shared with these tests.
#include "../../Allgemeines/DbTestServer.cpp"
