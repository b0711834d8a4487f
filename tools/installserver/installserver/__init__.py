"""A test installation server for the installer's remote mode (UDP port 5000)."""
