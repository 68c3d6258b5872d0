// Which implementation the PO kernels run: the vector kernels (one per
// instruction set, chosen from what the processor offers) or the scalar
// reference, which follows the formulas operation by operation. The two agree
// to about 1e-15 relative on ordinary sums; the vector path exists for speed
// only.
#pragma once

namespace solver {

enum class KernelPath { Auto, Scalar, Avx2, Avx512 };

// Chooses the path for later kernel calls. Auto (the default) takes the
// widest vector path the processor supports; a path the processor lacks
// falls back to Auto's choice.
void setKernelPath(KernelPath path);
// The path that kernel calls actually run (never Auto).
KernelPath activeKernelPath();
// Whether this processor can run a path.
bool kernelPathSupported(KernelPath path);
const char* kernelPathName(KernelPath path);

} // namespace solver
