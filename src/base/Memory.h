// The memory of the machine, and what large matrices take of it.
#ifndef ELORATE_MEMORY_H
#define ELORATE_MEMORY_H

#include <string>

// Bytes of physical memory, or 0 when the system does not tell.
double PhysicalMemory();

// Bytes of a matrix of n x n doubles.
double SquareMatrixBytes(int n);

// Bytes as gigabytes with one decimal: "1.6 GB".
std::string Gigabytes(double bytes);

#endif
