#pragma once
// What every pass of an animation runs. A pass wakes after a rest in which the processor ran
// other work, so each page of code it touches is a fresh miss: these functions are placed
// together (GCC and Clang put them in .text.hot, which the linker gathers), and a pass touches
// a few pages of code instead of one for nearly every function.
#define RUK_HOT [[gnu::hot]]
