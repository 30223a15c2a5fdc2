#pragma once

/// The signed cube root: a first guess from the float's bits, refined by two Newton steps; 0 for 0.
float CubeRoot(float x);
