# Lets `python3 tools/installserver ...` start the test installation server.
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from installserver.main import main  # noqa: E402

sys.exit(main())
