# Starts the test server: python3 tools/testpeer/zorv_testpeer.py --port 8291 [--tls] ...
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from testpeer.main import main  # noqa: E402

sys.exit(main())
