one
two
threefour

