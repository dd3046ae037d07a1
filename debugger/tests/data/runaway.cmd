n = 0; do forever; n = n + 1; end
