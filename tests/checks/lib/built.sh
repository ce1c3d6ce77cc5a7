# built <target>: the path of merol or merol-sim in the check's build
# directory ($build, absolute or under $top), built first when a check runs
# on its own before any build.
built() {
  case $build in
    /*) built_dir=$build ;;
    *) built_dir=$top/$build ;;
  esac
  if [ ! -x "$built_dir/$1" ]; then
    (cd "$top" && cmake -S . -B "$built_dir" >/dev/null && cmake --build "$built_dir" --target "$1" >/dev/null)
  fi
  echo "$built_dir/$1"
}
