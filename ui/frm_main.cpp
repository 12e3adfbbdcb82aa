// The main window comes here.
