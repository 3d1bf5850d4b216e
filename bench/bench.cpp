#include <cstdio>
int main() { std::puts("benchmarks: none yet"); }
