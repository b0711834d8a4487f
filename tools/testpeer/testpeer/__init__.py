"""A simulated monitoring server for tests and demonstrations."""
